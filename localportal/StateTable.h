#pragma once

#include <array>
#include <utility>

namespace localportal {

// The portal's state codes; code 28 and 38 to 95 are not in use.
inline const std::array<std::pair<const char*, const char*>, 38>& stateTable() {
    static const std::array<std::pair<const char*, const char*>, 38> table = {{
        {"01", "Jammu and Kashmir"},
        {"02", "Himachal Pradesh"},
        {"03", "Punjab"},
        {"04", "Chandigarh"},
        {"05", "Uttarakhand"},
        {"06", "Haryana"},
        {"07", "Delhi"},
        {"08", "Rajasthan"},
        {"09", "Uttar Pradesh"},
        {"10", "Bihar"},
        {"11", "Sikkim"},
        {"12", "Arunachal Pradesh"},
        {"13", "Nagaland"},
        {"14", "Manipur"},
        {"15", "Mizoram"},
        {"16", "Tripura"},
        {"17", "Meghalaya"},
        {"18", "Assam"},
        {"19", "West Bengal"},
        {"20", "Jharkhand"},
        {"21", "Odisha"},
        {"22", "Chhattisgarh"},
        {"23", "Madhya Pradesh"},
        {"24", "Gujarat"},
        {"25", "Daman and Diu"},
        {"26", "Dadra and Nagar Haveli and Daman and Diu"},
        {"27", "Maharashtra"},
        {"29", "Karnataka"},
        {"30", "Goa"},
        {"31", "Lakshadweep"},
        {"32", "Kerala"},
        {"33", "Tamil Nadu"},
        {"34", "Puducherry"},
        {"35", "Andaman and Nicobar Islands"},
        {"36", "Telangana"},
        {"37", "Andhra Pradesh"},
        {"96", "Foreign Country"},
        {"97", "Other Territory"},
    }};
    return table;
}

} // namespace localportal
