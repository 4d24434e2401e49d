// A folder of a test's own in the temporary folder (TMPDIR), removed with
// what it holds when the test is done: for tests that link nothing of Qt's.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

class TTempFolder {
public:
    TTempFolder()
    {
        const char* temp = std::getenv("TMPDIR");
        path_ = std::string(temp && *temp ? temp : "/tmp") + "/korina-test-XXXXXX";
        if (!mkdtemp(path_.data()))
            throw std::runtime_error("no temporary folder");
    }
    ~TTempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string FilePath(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};
