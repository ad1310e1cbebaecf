/*
 * Picks the header's date from the environment when it is set there, otherwise from the clock.
 */
#include "app/header_date.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace warbler {

bool headerDate(CalendarDate &date) {
    const char *epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (epoch == nullptr) {
        date = currentDate();
        return true;
    }
    char *end = nullptr;
    errno = 0;
    const long long seconds = std::strtoll(epoch, &end, 10);
    // An empty value also leaves end at a terminator, so it is tested separately; overflow shows
    // only in errno, hence the reset above.
    if (*epoch == '\0' || *end != '\0' || errno != 0 || seconds < 0)
        return false;
    const std::time_t instant = static_cast<std::time_t>(seconds);
    std::tm utc{};
    if (gmtime_r(&instant, &utc) == nullptr)
        return false;
    date = {utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday};
    return true;
}

} // namespace warbler
