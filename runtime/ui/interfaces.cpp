#include "runtime/ui/interfaces.h"

namespace rt::ui {

// Defined here so that both libraries share one type identity for the casts.
RecordWorkspace::~RecordWorkspace() = default;

}  // namespace rt::ui
