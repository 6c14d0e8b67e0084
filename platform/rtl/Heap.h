#pragma once

namespace rtl {

// After the heap may have grown (a fetched packet kept): what it grew by
// takes large pages. Cheap when it has not grown.
void AdviseHeapGrowth();

}  // namespace rtl
