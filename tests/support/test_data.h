#pragma once
// The folder of the tests' small fixtures (tests/data).
const char* vornTestData();
#define VORN_TEST_DATA (::vornTestData())
