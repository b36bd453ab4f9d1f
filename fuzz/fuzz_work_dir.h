#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

// One private folder for a whole fuzzing run, so that each input costs only
// the writing of a few small files. It is left behind under the temporary
// folder (a fuzzer ends by being stopped).
inline const std::filesystem::path& FuzzWorkDir() {
    static const std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "spotlane-fuzz-XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return std::filesystem::path(pattern);
    }();
    return dir;
}
