#include "gui/document_opener.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include "runtime/process.h"

namespace gui {

int openWithDesktop(const std::string& path, int waitMs) {
    const QString file = QString::fromStdString(path);
    // Looked for in the absolute folders of PATH alone: never a program of the current folder.
    const QString opener = QString::fromStdString(rt::findProgram("xdg-open"));
    if (opener.isEmpty()) return -1;

    // Left to itself once it outlives the wait: it goes when it ends, and the program's end does
    // not end it.
    auto* p = new QProcess;
    p->setProgram(opener);
    p->setArguments({file});
    p->setStandardInputFile(QProcess::nullDevice());
    p->setStandardOutputFile(QProcess::nullDevice());
    p->setStandardErrorFile(QProcess::nullDevice());
    QEventLoop wait;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &wait, &QEventLoop::quit);
    QObject::connect(p, &QProcess::finished, &wait, &QEventLoop::quit);
    QObject::connect(p, &QProcess::errorOccurred, &wait, &QEventLoop::quit);
    p->start();
    timer.start(waitMs);
    if (p->state() != QProcess::NotRunning) wait.exec(QEventLoop::ExcludeUserInputEvents);
    if (p->state() != QProcess::NotRunning) {
        QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
        return 1;
    }
    const bool ok =
        p->error() == QProcess::UnknownError && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
    delete p;
    return ok ? 1 : -1;
}

}  // namespace gui
