// The device image: one host folder (R8_DEVICE_ROOT) that holds the CE roots
// ("Flash Disk", "Storage Card", "Windows", ...) and the layer's own state in
// ".platform/" (registry, locks, device key, bench.ini).
#pragma once

#include <string>

namespace platform
{

// Host path of the image root (UTF-8, no trailing slash). Taken from R8_DEVICE_ROOT
// on first use; empty when the process has no image. The text referred to stays
// as it is for the life of the process, also after SetDeviceRoot.
const std::string& DeviceRoot();
// Host path of the layer's state folder, "<root>/.platform" (created on demand,
// 0700: nobody else may reach what the layer keeps there).
std::string PlatformStateDir();
// Points the process at another image (the test harness makes one per test);
// "" leaves the process without one.
void SetDeviceRoot(const std::string& hostPath);
// Counts the calls of SetDeviceRoot: a cache of something read from the image can
// tell cheaply that the image may have changed under it.
unsigned long DeviceRootGeneration();

// Counts the changes this process makes to the image's files and folders
// through the file layer (content written, a size changed, an entry created,
// replaced, renamed or removed), for the caches of whole files
// (files/FileVersion.h). The layer's writers note each change once it is made.
void NoteImageFileChange();
unsigned long long ImageFileChanges();

} // namespace platform
