// Starts as the program does, grows its heap, and tells what it saw:
//   starts:N        N-th start of this process (counted in the file given first)
//   tunables:TEXT   GLIBC_TUNABLES as the process finally has it ("-" when unset)
//   arg:TEXT        each argument after the first, as received
//   largeheap:0|1   whether a mapping of the grown heap is marked for huge pages
//   sanitizer:0|1   whether the allocator is a sanitizer's (then glibc's setting is moot)
#include "rtl/SysUtils.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
constexpr int sanitizer = 1;
#else
constexpr int sanitizer = 0;
#endif

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    int starts = 0;
    {
        std::ifstream in(argv[1]);
        std::string line;
        while (std::getline(in, line)) ++starts;
    }
    std::ofstream(argv[1], std::ios::app) << "start\n";
    ++starts;
    if (starts > 3) return 3;  // a loop of restarts: stop it here

    rtl::UseLargePagesForHeap(argv);
    rtl::KeepFreedMemory();

    std::vector<void*> blocks;
    for (int i = 0; i < 4096; ++i) blocks.push_back(std::malloc(4096));  // 16 MiB in small blocks
    bool marked = false;
    std::ifstream maps("/proc/self/smaps");
    std::string line;
    while (std::getline(maps, line))
        if (line.rfind("VmFlags:", 0) == 0 && line.find(" hg") != std::string::npos) marked = true;
    for (void* b : blocks) std::free(b);

    const char* t = std::getenv("GLIBC_TUNABLES");
    std::printf("starts:%d\ntunables:%s\n", starts, t ? t : "-");
    for (int i = 2; i < argc; ++i) std::printf("arg:%s\n", argv[i]);
    std::printf("largeheap:%d\nsanitizer:%d\n", marked ? 1 : 0, sanitizer);
    return 0;
}
