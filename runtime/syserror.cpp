/*
 * Turns errno values, error codes and exceptions into short Chinese phrases for display. An
 * exception is narrowed by its type until a code or a message is found; codes go through the
 * error_code overload, which hands errno-like values to the switch. No state is kept between
 * calls.
 */
#include "runtime/syserror.h"

#include <cerrno>
#include <filesystem>
#include <new>

namespace rt {

std::string systemReason(int e) {
    switch (e) {
        case 0:
            return "未知原因";
        case EACCES:
        case EPERM:
            return "没有访问权限";
        case ENOENT:
            return "文件或文件夹不存在";
        case EISDIR:
            return "同名的文件夹已存在";
        case ENOTDIR:
            return "路径中有一部分不是文件夹";
        case EEXIST:
            return "同名的文件已存在";
        case ENOTEMPTY:
            return "文件夹不是空的";
        case ENOSPC:
            return "磁盘空间不足";
        case EDQUOT:
            return "超出了磁盘配额";
        case EROFS:
            return "磁盘是只读的";
        case EBUSY:
        case ETXTBSY:
            return "文件正在被使用";
        case ENAMETOOLONG:
            return "文件名太长";
        case EXDEV:
            return "不能在两个磁盘之间移动";
        case EIO:
            return "读写磁盘时出错";
        case EMFILE:
        case ENFILE:
            return "打开的文件太多";
        case ENOMEM:
            return "内存不足";
        case EFBIG:
            return "文件太大";
        case ELOOP:
            return "符号链接的层次太多";
        case EINVAL:
            return "操作无效";
        case ENODEV:
        case ENXIO:
            return "设备不存在";
        case EAGAIN:
            return "资源暂时不可用";
        case EINTR:
            return "操作被中断";
        default:
            // A value without a phrase keeps its number: 9999 gives "系统错误（代码 9999）".
            return "系统错误（代码 " + std::to_string(e) + "）";
    }
}

std::string systemReason(const std::error_code& ec) {
    // Numbers of other categories, such as iostream's, are not errno values, so the switch would
    // give them a wrong phrase.
    if (ec.category() == std::generic_category() || ec.category() == std::system_category())
        return systemReason(ec.value());
    return "系统错误（代码 " + std::to_string(ec.value()) + "）";
}

std::string exceptionReason(const std::exception& e) {
    // Must come before the system_error test: filesystem_error derives from it, and the path would
    // be lost. Only the first path is named, even for an operation on two.
    if (const auto* f = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) {
        const std::string path = f->path1().string();
        return (path.empty() ? "" : "文件 " + path + "：") + systemReason(f->code());
    }
    if (const auto* s = dynamic_cast<const std::system_error*>(&e)) return systemReason(s->code());
    if (dynamic_cast<const std::bad_alloc*>(&e)) return systemReason(ENOMEM);
    const std::string what = e.what();
    // The program's own exceptions speak Chinese already.
    for (const unsigned char c : what)
        if (c >= 0x80) return what;
    // Reached when the message is pure ASCII, an empty one included.
    return "程序内部出错（" + what + "）";
}

}  // namespace rt
