// A fresh device image for one test. By default a minimal one: the CE roots
// ("Flash Disk", "Windows", optionally "Storage Card" and "硬盘"), an empty
// ".platform/" and the screenshots folder. An installed image is laid out by the
// image tool itself (tools/make-image, found through R8_SOURCE_DIR, with the
// build folder R8_BUILD_DIR), so tests see what the device sees: the built
// programs and libraries at their CE paths (mode 0755, writable only by the
// owner; those not built yet are skipped), the pinyin table in "\Windows", the
// default bench.ini, the seeded registry and the curve files; the harness adds
// the device key (made by the layer's own protection code) and an empty event log.
//
// The process is pointed at the image (R8_DEVICE_ROOT, inherited by the programs
// a test starts, and the layer's root) for the object's life; the destructor
// points it back at whatever was in force before (no image, when there was
// none). The image is removed afterwards unless Keep() was called or the running
// test has failed: a failed test keeps its image (screenshots, event log, window
// dump) for a look and says where it is on stderr.
//
// Construction throws std::runtime_error when the image cannot be made. One
// image at a time per process: images may nest, but must end in reverse order.
#pragma once

#include <optional>
#include <string>

namespace platform::testing
{

// Whether the test now running has failed. The test runner's glue answers it
// (r8_testing_gtest); without one, no test counts as failed. Returns the query
// it replaces.
bool (*SetFailedTestQuery(bool (*query)()))();
bool CurrentTestFailed();

class TestImage
{
public:
    struct Options {
        bool card = false;      // "Storage Card"
        bool hardDisk = false;  // "硬盘"
        bool installed = false; // laid out and installed by tools/make-image
    };

    explicit TestImage(bool withCard = false);
    explicit TestImage(const Options& options);
    ~TestImage();
    TestImage(const TestImage&) = delete;
    TestImage& operator=(const TestImage&) = delete;

    const std::string& Root() const { return m_root; }
    std::string Screenshots() const { return m_root + "/screenshots"; }
    void Keep() { m_keep = true; }

private:
    void Restore();

    std::string m_root;
    bool m_keep = false;
    std::optional<std::string> m_previousEnv; // R8_DEVICE_ROOT before, if set
    std::string m_previousRoot;               // the layer's root before ("" for none)
};

} // namespace platform::testing
