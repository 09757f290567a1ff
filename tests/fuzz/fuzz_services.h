// What the parsers under fuzzing need of boot services: pool memory, backed by the C allocator. A target calls
// UseFuzzServices() before its first parse; every other service is absent.
#pragma once

void UseFuzzServices();
