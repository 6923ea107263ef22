// A fresh device image in a temporary folder for one test: the CE roots, an
// empty ".platform/" and, when asked, a storage card. The process is pointed at
// it (R8_DEVICE_ROOT and the layer's root) for the object's life; the folder is
// removed afterwards when the test passed and kept (path on stderr) when it failed.
#pragma once

#include <string>

namespace r8test
{

class TempImage
{
public:
    explicit TempImage(bool withCard = true);
    ~TempImage();
    TempImage(const TempImage&) = delete;
    TempImage& operator=(const TempImage&) = delete;

    const std::string& Root() const { return m_root; }
    // Host path of a path relative to the root ("Flash Disk/x.txt").
    std::string Host(const std::string& relative) const { return m_root + "/" + relative; }
    // Writes a bench.ini line into the image's settings.
    void SetBench(const std::string& section, const std::string& key, const std::string& value);

private:
    std::string m_root;
};

// Reads a whole host file as bytes ("" when missing).
std::string ReadHostFile(const std::string& path);
void WriteHostFile(const std::string& path, const std::string& bytes);

} // namespace r8test
