// Reading PDF files back with the poppler tools.
#pragma once

#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <string>

namespace guitest {

// Output of a poppler tool run on a file; "" when it fails.
inline std::string poppler(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return "";
    return p.readAllStandardOutput().toStdString();
}

// The page count pdfinfo reports; -1 when it cannot read the file.
inline int pdfPages(const std::filesystem::path& pdf) {
    std::string info = poppler("pdfinfo", {QString::fromStdString(pdf.string())});
    auto at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

}  // namespace guitest
