// Every fuzz target's entry over its seed corpus and its regressions (inputs that once failed), so the
// test run keeps what fuzzing found fixed without needing a fuzzing compiler.
#include "fuzz/fuzz_target.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every target of tests/fuzz/ (a target without a seed corpus, or one missing here, fails below).
const char* const kTargets[] = {
    "manifest", "pak", "stats", "config", "language", "clip", "pipe_message", "updater_reply", "delete_list", "zip",
};

fs::path FuzzFolder()
{
    return fs::path(HALVANE_FUZZ_SOURCE_DIR);
}

std::vector<fs::path> InputsIn(const fs::path& folder)
{
    std::vector<fs::path> inputs;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file())
            inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FuzzCorpus : public ::testing::TestWithParam<const char*>
{
};

TEST_P(FuzzCorpus, EveryInputRunsThroughTheTarget)
{
    const std::string name = GetParam();
    const fuzz::EntryFunction entry = fuzz::FindEntry(name);
    ASSERT_NE(entry, nullptr) << "no target " << name;
    const std::vector<fs::path> corpus = InputsIn(FuzzFolder() / "corpus" / name);
    EXPECT_FALSE(corpus.empty()) << "no seed corpus for " << name;
    std::vector<fs::path> inputs = corpus;
    for (const fs::path& input : InputsIn(FuzzFolder() / "regressions" / name))
        inputs.push_back(input);
    for (const fs::path& input : inputs)
    {
        SCOPED_TRACE(input.string());
        const std::string bytes = ReadAll(input);
        // (a broken rule inside the target aborts the program, naming the rule)
        EXPECT_EQ(entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
    }
    // The empty input is every target's first.
    EXPECT_EQ(entry(nullptr, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(FuzzCorpus, EveryTargetFileIsListed)
{
    for (const fs::directory_entry& entry : fs::directory_iterator(FuzzFolder()))
    {
        const std::string file = entry.path().filename().string();
        if (!file.ends_with("_fuzz.cpp"))
            continue;
        const std::string name = file.substr(0, file.size() - std::string("_fuzz.cpp").size());
        EXPECT_NE(std::find(std::begin(kTargets), std::end(kTargets), name), std::end(kTargets)) << name;
        EXPECT_NE(fuzz::FindEntry(name), nullptr) << name;
    }
}

} // namespace
