// Saving a DataWindow as the save-as dialog answered, and the retrieval protocol served by the
// cancel window.
#pragma once

#include <string>

#include "common/structures.h"

namespace rt::dw {
class DataWindow;
}

namespace common {

// Writes the rows of `dw` to answer.file_name in the type answer.file_type names (compared
// without case), with headings when answer.headings is "true" (without case). 1 written; -1
// for a cancelled answer ("0"), an empty name, an unknown type or a failed write (the reason
// in dw.lastError() or *error).
int f_saveas_by_type(rt::dw::DataWindow& dw, const str_saveas& answer, std::string* error = nullptr);

// wf_saveas_bytype of the windows that save a list: the rows of `dw` written to `fileName` in
// the save-as type named by `typeName` ("Excel!", "text!", "DBASE3!", ... in any letter case),
// with headings when `headings` reads "TRUE" in any letter case. The save's result (1 written,
// -1 failed); 0, and nothing written, for a name that is no save-as type.
int f_saveas_bytype(const std::string& fileName, const std::string& typeName, const std::string& headings,
                    rt::dw::DataWindow& dw);

// The retrieval of a result list that the user can stop from w_cancel_button, to be called
// from the list's retrieve events: the start sets continue_retrieval to 1 and opens the
// window; each row writes the count and answers 1 (stop after this row) once the flag is 0,
// then lets the window take the user's click; the end clears the flag and closes the window
// (call it also after a failed retrieval; a second call does nothing).
void cancellable_retrieve_start();
int cancellable_retrieve_row(long row);
void cancellable_retrieve_end();

}  // namespace common
