// Word documents (.docx, and templates .dotx) filled at their bookmarks: the package is read
// whole into memory, the main part's bookmarks are listed and their ranges given new text, and
// the result is written as a document through a temporary file renamed into place.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/formats/result.h"
#include "runtime/value.h"

namespace rt::formats {

class Docx {
public:
    Docx();
    ~Docx();
    Docx(Docx&&) noexcept;
    Docx& operator=(Docx&&) noexcept;

    // Reads a .docx or .dotx. Fails on a file that is no zip or has no readable main part.
    Result load(const std::string& path);

    // The bookmarks of the document body, in document order.
    std::vector<std::string> bookmarks() const;
    bool hasBookmark(const std::string& name) const;

    // The text of a bookmark's range (line breaks as "\n", tabs as "\t"); "" for none.
    std::string bookmarkText(const std::string& name) const;

    // Replaces what stands between the bookmark's start and end with the text; the bookmark
    // keeps enclosing it, so a second write replaces the first. The new run takes the
    // character format of the range's first run (or of the run before it, or of the
    // paragraph). "\n" (also "\r\n", "\r") becomes a line break, "\t" a tab; characters XML
    // cannot hold are left out. A null writes "". False when the document has no such
    // bookmark or its range is not one the document can hold as text.
    bool setBookmarkText(const std::string& name, const std::string& text);
    bool setBookmarkText(const std::string& name, const Value& text);

    // The whole body's text, paragraph by paragraph.
    std::string text() const;

    // Writes the package as a Word document (a template's content type is switched to a
    // document's). An existing file is replaced only once the new one is complete.
    Result saveAs(const std::string& path) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// A template file: the application folder's file of that name (letter case ignored, the exact
// name first) when it is a file of the person's own or root's, else the program's own in
// resources/templates/; "" when neither exists. What stands there and is no such file (a link,
// a pipe, another account's file) is given instead, for load() to refuse with its reason.
std::string templatePath(const std::string& appFolder, const std::string& fileName);

}  // namespace rt::formats
