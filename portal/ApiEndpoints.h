#pragma once

#include "portal/API.h"

#include <string>

namespace corvath::portal {

// The client's addresses: the https origin of a host of the portal followed
// by a fixed path, built once from the hosts. Private to the client's own
// source files and FurtherOperations'; callers see operations, not
// addresses.
struct API::Endpoints {
    explicit Endpoints(const PortalHosts& hosts);

    const std::string BASE_URL;
    const std::string ANNUAL_BASE_URL;
    const std::string LITSERV_BASE_URL;
    const std::string USER_PROFILE;
    const std::string DROPDOWN;
    const std::string ROLE_STATUS;
    const std::string DRC_SEARCH;
    const std::string DRC_ENCDOCS;
    const std::string DRC_PDF;
    const std::string ALL_STATES;
    const std::string FORM_DETAILS;
    const std::string GSTR1_TOTAL_SUMMARY;
    const std::string SUMMARY;
    const std::string GSTR1_INVOICE;
    const std::string USER_DETAILS;
    const std::string GSTR2A_CTIN;
    const std::string GSTR2A_B2B;
    const std::string GSTR2A_CDN;
    const std::string GSTR2A_B2BA;
    const std::string TDS_DROPDOWN;
    const std::string GSTR2B_USER_DETAILS;
    const std::string GSTR2B_DATA;
    const std::string ANNUAL_ROLE_STATUS;
    const std::string GSTR9_SUMMARY;
    const std::string GSTR9_ALL_DETAILS;
    const std::string GSTR9_DETAILS;
    const std::string TDS_ROLE_STATUS;
    const std::string TDS_CREDIT_RECIEVED;
    const std::string TCS_CREDIT_RECIEVED;
    const std::string TDS_SUMMARY;
    const std::string GSTR4A_INVOICE;
    const std::string GSTR4A_SUMMARY;
    const std::string CMP_GET;
    const std::string DRC_FOLDER;
    const std::string DRC_FOLDER_ITEMS;
};

} // namespace corvath::portal
