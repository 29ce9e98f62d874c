// The main menu of the frame: every item, its text, and what choosing it does.
#pragma once

#include <memory>
#include <string>

#include "runtime/functions.h"
#include "runtime/ui/menu.h"

namespace shell {

// Builds m_main with every item visible except m_xtwh.m_ (设置帮助信息), which stays hidden.
std::unique_ptr<rt::ui::Menu> m_main();

// Opens a menu's window by class name (one instance per class: an open one is activated).
// A window that this installation does not hold yet says so and opens nothing.
void openMenuWindow(const std::string& className);

// The message shown for a window that is not available yet.
inline constexpr const char* kNotAvailable = rt::fn::kNotAvailable;

// The inline actions of 系统维护.
void m_9_clicked();             // 建立单位库
void m_clear_log_clicked();     // 清理数据库日志
void m_delete_empty_clicked();  // 删除空记录
void m_help_clicked();          // 帮助
void m_exit_clicked();          // 退出

}  // namespace shell
