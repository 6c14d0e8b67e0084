// Published properties of the platform's classes, readable and writable by
// name. The program calls PublishStandardProperties once at start-up, before
// any property is read by name; later calls do nothing.
#pragma once

namespace ui {

void PublishStandardProperties();

}  // namespace ui
