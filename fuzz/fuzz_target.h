// The entry point every fuzzer defines, called by libFuzzer or by the corpus replay.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
