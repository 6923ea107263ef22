// A fresh device image for one test: the CE roots ("Flash Disk", "Windows",
// optionally "Storage Card"), an empty ".platform/" and the screenshots folder.
// The process is pointed at it (R8_DEVICE_ROOT and the layer's root) for the
// object's life. It is removed afterwards unless Keep() was called or the
// running test has failed: a failed test keeps its image (screenshots, event
// log, window dump) for a look and says where it is on stderr.
#pragma once

#include <string>

namespace platform::testing {

// Whether the test now running has failed. The test runner's glue answers it
// (r8_testing_gtest); without one, no test counts as failed. Returns the query
// it replaces.
bool (*SetFailedTestQuery(bool (*query)()))();
bool CurrentTestFailed();

class TestImage {
public:
    explicit TestImage(bool withCard = false);
    ~TestImage();
    TestImage(const TestImage&) = delete;
    TestImage& operator=(const TestImage&) = delete;

    const std::string& Root() const { return m_root; }
    std::string Screenshots() const { return m_root + "/screenshots"; }
    void Keep() { m_keep = true; }

private:
    std::string m_root;
    bool m_keep = false;
};

}  // namespace platform::testing
