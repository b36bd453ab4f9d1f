#include "core/progress.h"

std::string ProgressText(long long thousands, int day) {
    return std::to_string(thousands) + "k  " + std::to_string(day);
}
