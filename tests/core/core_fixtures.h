// Helpers shared by the core tests: a log file that a test can read back, and a launcher folder layout.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>

#include "core/config_manager.h"
#include "core/logger.h"
#include "support/temp_dir.h"

namespace core_testing {

// Opens the process log into a fresh file for the fixture's life (tests of one binary run one at a time).
class LogCapture
{
public:
    LogCapture() { LogOpen((m_dir / "test.log").string(), LogLevel::Debug, false); }
    ~LogCapture() { LogClose(); }

    std::string Text() const { return testing_support::ReadFile(m_dir / "test.log"); }
    bool Contains(const std::string& text) const { return Text().find(text) != std::string::npos; }

private:
    testing_support::TempDir m_dir;
};

// A launcher folder: the data folder "kzlsystem" and its neighbours live inside a temporary folder.
struct LauncherFolder
{
    testing_support::TempDir dir;

    std::filesystem::path Root() const { return dir.Path(); }
    std::string DataFolder() const { return (dir.Path() / "kzlsystem").string(); }
    std::filesystem::path Data(const std::string& name) const { return dir.Path() / "kzlsystem" / name; }
};

// A byte string from numbers 0..255.
inline std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (const int v : values)
        bytes.push_back(static_cast<char>(v));
    return bytes;
}

// A store of the user "u" in a fresh launcher folder, with the log captured.
class StoreTest : public ::testing::Test
{
protected:
    LogCapture log;
    LauncherFolder folder;
    ConfigManager config{ folder.DataFolder(), "u" };

    std::filesystem::path UserFolder() const { return folder.Root() / "userdata/u"; }
};

} // namespace core_testing
