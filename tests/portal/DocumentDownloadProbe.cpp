// A program for the kill test: downloads one DRC-03 document through the
// API, as the DRC-03 run does, so that the test can kill it in the middle.
//   probe SERVICES RETURNS GSTR2B CA_FILE COOKIES_JSON FOLDER DOCUMENT_ID
#include "os/CancelToken.h"
#include "portal/API.h"
#include "portal/PortalHosts.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <exception>
#include <iostream>
#include <optional>
#include <string_view>

int main(int argc, char** argv) {
    if (argc != 8) {
        std::cerr << "usage: " << argv[0]
                  << " SERVICES RETURNS GSTR2B CA_FILE COOKIES_JSON FOLDER DOCUMENT_ID\n";
        return 2;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    try {
        const corvath::os::CancelToken neverCancelled;
        corvath::portal::API api(nlohmann::json::parse(argv[5]),
                                 corvath::portal::PortalHosts{argv[1], argv[2], argv[3], argv[4]},
                                 argv[6], [](std::string_view) {}, neverCancelled);
        api.getDRC_document("AD1", std::string(argv[7]), std::nullopt, "n");
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}
