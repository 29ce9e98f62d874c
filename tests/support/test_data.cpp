#include "tests/support/test_data.h"

// Only this file carries the source path, so the other test files build alike in every checkout.
const char* vornTestData() { return VORN_TEST_DATA_DIR; }
