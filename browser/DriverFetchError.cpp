/*
 * Turns the kind of a failed driver fetch into one sentence telling the user what to do. A table
 * holds a text for each kind it knows, with a gap that driverFetchAdvice fills with the way to
 * install a driver by hand.
 */
#include "browser/DriverFetchError.h"

#include <array>
#include <utility>

namespace corvath::browser {

namespace {

// "{place}" stands for the way to a driver by hand.
constexpr std::array<std::pair<DriverFetchFailure, const char*>, 9> adviceTable{{
    {DriverFetchFailure::network,
     "ChromeDriver could not be downloaded: check the internet connection (and proxy "
     "settings) and start the program again, or {place}."},
    {DriverFetchFailure::badAnswer,
     "The driver download site did not answer as Chrome for Testing does: check "
     "CHROME_DRIVER_DOWNLOADS or try again later, or {place}."},
    {DriverFetchFailure::noDriverForChrome,
     "Chrome for Testing has no ChromeDriver for this Chrome: update Chrome, or {place}."},
    {DriverFetchFailure::damagedDownload,
     "The ChromeDriver download was damaged; nothing of it was kept: try again later, or "
     "{place}."},
    {DriverFetchFailure::unsafeDownload,
     "The ChromeDriver download was refused as unsafe (it would write outside its folder); "
     "nothing of it was kept: try again later, or {place}."},
    {DriverFetchFailure::driverDoesNotWork,
     "The downloaded ChromeDriver does not work with this Chrome and was not kept: try again "
     "later, or {place}."},
    {DriverFetchFailure::cacheNotWritable,
     "The driver cache cannot be written: free some disk space or let the program write to "
     "its data folder, then start it again, or {place}."},
    {DriverFetchFailure::fetchingOff,
     "Fetching drivers is off (CHROME_DRIVER_FETCH): {place}, then start the program again."},
    {DriverFetchFailure::chromeDidNotStart,
     "ChromeDriver did not start Chrome: check that Chrome opens by itself and start the "
     "program again, or {place}."},
}};

} // namespace

// chromeMajor and driverPlace go into the sentence as given, unchecked. A new kind needs its own
// row and a larger array size, or it gets the general sentence.
std::string driverFetchAdvice(DriverFetchFailure kind, const std::string& chromeMajor,
                              const std::string& driverPlace) {
    // With "126" and "/data/chromedriver" this reads "put a ChromeDriver 126 at /data/chromedriver
    // or set CHROME_DRIVER_PATH to one". It starts in lower case because it continues a sentence.
    const std::string place = "put a ChromeDriver " + chromeMajor + " at " + driverPlace +
                              " or set CHROME_DRIVER_PATH to one";
    // Stays when no row matches, so a kind without advice of its own still gets a usable answer.
    std::string sentence = "Start the program again, or {place}.";
    for (const auto& [rowKind, text] : adviceTable)
        if (rowKind == kind)
            sentence = text;
    // Each text must contain the gap, once: without it find returns npos and replace throws
    // std::out_of_range, and a second one would stay visible. The 7 is the length of "{place}".
    const auto at = sentence.find("{place}");
    return sentence.replace(at, 7, place);
}

} // namespace corvath::browser
