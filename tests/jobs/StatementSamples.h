/*
 * Builds the JSON replies that the reader and workbook tests take as input. gstr2bApril and
 * gstr2aApril return fixed statements with hand-picked amounts, while gstr2bOfSmallLines generates
 * one invoice of any length to test exact sums. Each call returns a fresh value, so a test may
 * change its copy without touching another's. The expected rows, credits and supplier totals in
 * the tests are worked out from these numbers, so a changed amount, order or document here needs
 * the same change there.
 */
#pragma once

// Small statements in the portal's published shapes, shared by the tests of
// the readers and of the workbook.
#include "jobs/statements/Gstr2aReader.h"

#include <nlohmann/json.hpp>

#include <string>

namespace corvath::testing {

// Also spelled out inside the JSON text of gstr2bApril, which can't refer to this constant; both
// have to change together. The workbook refuses a month whose GSTIN differs from its own.
inline const std::string sampleGstin = "27AAACB1234C1Z5";

// April 2023's GSTR-2B of sampleGstin as the portal's envelope: every
// section, numbers now and then as text, credit and debit notes, an ISD
// credit note and a credit not available.
inline nlohmann::json gstr2bApril() {
    // Gives 12 rows: three rate lines in b2b, two notes in cdnr, two documents in isd and one in
    // each other section. The 5% line of A-1 mixes text and numbers, with a leading space in "
    // 1.19", to show that both are read alike. G/77 has no "cgst" or "sgst", which must read as
    // zero. The "itcsumm" and "cpsumm" blocks stand beside docdata and must add no rows.
    return nlohmann::json::parse(R"({
  "chksum": "ab12",
  "data": {
    "gstin": "27AAACB1234C1Z5", "rtnprd": "042023", "version": "1.0", "gendt": "14-05-2023",
    "itcsumm": {"itcavl": {"nonrevsup": {"igst": 0}}},
    "cpsumm": {"b2b": [{"ctin": "27AAACA1111A1Z1", "trdnm": "Alpha Traders"}]},
    "docdata": {
      "b2b": [
        {"ctin": "27AAACA1111A1Z1", "trdnm": "Alpha Traders", "supfildt": "11-05-2023",
         "supprd": "042023",
         "inv": [
           {"inum": "A-1", "typ": "R", "dt": "03-04-2023", "val": "11850.48", "pos": "27",
            "rev": "N", "itcavl": "Y", "rsn": "", "diffprcnt": 1, "srctyp": "e-Invoice",
            "irn": "f00d", "irngendate": "03-04-2023",
            "items": [
              {"rt": 18, "txval": 10000, "igst": 0, "cgst": 900, "sgst": 900, "cess": 0},
              {"rt": "5", "txval": "47.60", "igst": 0, "cgst": " 1.19", "sgst": 1.19, "cess": 0}
            ]}
         ]},
        {"ctin": "29AAACC2222C1Z3", "trdnm": "Gamma Steel", "supfildt": "10-05-2023",
         "supprd": "042023",
         "inv": [
           {"inum": "G/77", "typ": "R", "dt": "28-04-2023", "val": 5900, "pos": "27", "rev": "N",
            "itcavl": "N", "rsn": "P", "diffprcnt": 1, "srctyp": "",
            "items": [{"rt": 18, "txval": 5000, "igst": 900, "cess": 0}]}
         ]}
      ],
      "b2ba": [
        {"ctin": "27AAACA1111A1Z1", "trdnm": "Alpha Traders", "supfildt": "11-05-2023",
         "supprd": "042023",
         "inv": [
           {"oinum": "A-0", "oidt": "30-03-2023", "inum": "A-0R", "typ": "R", "dt": "30-03-2023",
            "val": 118, "pos": "27", "rev": "N", "itcavl": "Y", "rsn": "", "diffprcnt": 1,
            "items": [{"rt": 18, "txval": 100, "igst": 0, "cgst": 9, "sgst": 9, "cess": 0}]}
         ]}
      ],
      "cdnr": [
        {"ctin": "27AAACA1111A1Z1", "trdnm": "Alpha Traders", "supfildt": "11-05-2023",
         "supprd": "042023",
         "nt": [
           {"ntnum": "CN-1", "typ": "C", "suptyp": "R", "dt": "20-04-2023", "val": 1180,
            "pos": "27", "rev": "N", "itcavl": "Y", "rsn": "", "diffprcnt": 1,
            "srctyp": "e-Invoice", "irn": "beef", "irngendate": "20-04-2023",
            "items": [{"rt": 18, "txval": 1000, "igst": 0, "cgst": 90, "sgst": 90, "cess": 0}]},
           {"ntnum": "DN-1", "typ": "D", "suptyp": "R", "dt": "21-04-2023", "val": 236,
            "pos": "27", "rev": "N", "itcavl": "Y", "rsn": "", "diffprcnt": 1,
            "items": [{"rt": 18, "txval": 200, "igst": 0, "cgst": 18, "sgst": 18, "cess": 0}]}
         ]}
      ],
      "cdnra": [
        {"ctin": "29AAACC2222C1Z3", "trdnm": "Gamma Steel", "supfildt": "10-05-2023",
         "supprd": "042023",
         "nt": [
           {"onttyp": "C", "ontnum": "GC-1", "ontdt": "15-03-2023", "ntnum": "GC-1A", "typ": "C",
            "suptyp": "R", "dt": "15-03-2023", "val": 590, "pos": "27", "rev": "N",
            "itcavl": "Y", "rsn": "", "diffprcnt": 1,
            "items": [{"rt": 18, "txval": 500, "igst": 90, "cgst": 0, "sgst": 0, "cess": 0}]}
         ]}
      ],
      "isd": [
        {"ctin": "27AAACD3333D1Z9", "trdnm": "Delta Head Office", "supfildt": "13-05-2023",
         "supprd": "042023",
         "doclist": [
           {"doctyp": "I", "docnum": "ISD-1", "docdt": "30-04-2023", "itcelg": "Y",
            "igst": 500, "cgst": 0, "sgst": 0, "cess": 0},
           {"doctyp": "C", "docnum": "ISD-C1", "docdt": "30-04-2023", "oinvnum": "ISD-0",
            "oinvdt": "31-03-2023", "itcelg": "Y", "igst": 100, "cgst": 0, "sgst": 0, "cess": 0}
         ]}
      ],
      "isda": [
        {"ctin": "27AAACD3333D1Z9", "trdnm": "Delta Head Office", "supfildt": "13-05-2023",
         "supprd": "042023",
         "doclist": [
           {"odoctyp": "I", "odocnum": "ISD-9", "odocdt": "28-02-2023", "doctyp": "I",
            "docnum": "ISD-9A", "docdt": "28-02-2023", "itcelg": "Y", "igst": 50, "cgst": 0,
            "sgst": 0, "cess": 0}
         ]}
      ],
      "impg": [
        {"refdt": "05-04-2023", "recdt": "06-04-2023", "portcode": "INNSA1", "boenum": "1234567",
         "boedt": "04-04-2023", "isamd": "N", "txval": 200000, "igst": 36000, "cess": 0}
      ],
      "impgsez": [
        {"ctin": "27AAACE4444E1Z7", "trdnm": "Epsilon SEZ Unit",
         "boe": [
           {"refdt": "12-04-2023", "recdt": "12-04-2023", "portcode": "INBOM4",
            "boenum": "7654321", "boedt": "11-04-2023", "isamd": "N", "txval": 1000,
            "igst": 180, "cess": 0}
         ]}
      ]
    }
  }
})");
}

// A GSTR-2B of one supplier's invoice with `lines` rate lines whose central
// and state tax alternate between 0.10 and 0.20.
inline nlohmann::json gstr2bOfSmallLines(const std::string& period, int lines) {
    // Starts as an explicit array, so that `lines` of 0 gives an empty list and not null.
    nlohmann::json items = nlohmann::json::array();
    for (int line = 0; line < lines; ++line) {
        // Each pair of lines adds 0.30, so an even count gives lines / 2 * 0.30: 2,000 lines make
        // 300 and 50,000 make 7500. With an odd count the last line adds 0.10 more.
        const double tax = line % 2 == 0 ? 0.1 : 0.2;
        // A braced list of pairs that start with a string becomes a JSON object. The taxable value
        // is ten times the tax, so it alternates between 1 and 2.
        items.push_back({{"rt", 18},
                         {"txval", tax * 10},
                         {"igst", 0},
                         {"cgst", tax},
                         {"sgst", tax},
                         {"cess", 0}});
    }
    // The invoice value of 1 doesn't follow from the lines; it is only there to fill the field.
    // `items` is moved, as it may hold tens of thousands of objects, and is empty or unspecified
    // afterwards.
    nlohmann::json invoice = {
        {"inum", "S-1"}, {"typ", "R"}, {"dt", "02-01-2024"}, {"val", 1},
        {"pos", "27"},   {"rev", "N"}, {"itcavl", "Y"},      {"items", std::move(items)}};
    // json::array makes the list explicit. With plain braces around a single element, the library
    // could take the element itself in place of a list that holds it.
    nlohmann::json supplier = {{"ctin", "27AAACS5555S1Z2"},
                               {"trdnm", "Sigma Stores"},
                               {"inv", nlohmann::json::array({std::move(invoice)})}};
    // Has no "gendt" and no supplier filing date or period, so these stay empty in the rows. The
    // period comes from the argument and isn't checked here, while the invoice date stays
    // 02-01-2024 for whatever period is asked.
    return {{"data",
             {{"gstin", sampleGstin},
              {"rtnprd", period},
              {"docdata", {{"b2b", nlohmann::json::array({std::move(supplier)})}}}}}};
}

// GSTR-2A's three replies: b2b in the envelope, b2ba bare, notes in the
// envelope.
inline jobs::Gstr2aReplies gstr2aApril() {
    // The order of the three values is b2b, b2ba, then cdn, and they are matched by position, so
    // swapping two would put a reply under the wrong section. The keys differ from GSTR-2B: a rate
    // line's amounts sit one level deeper, under "itm_det", and "iamt", "camt" and "samt" take the
    // place of "igst", "cgst" and "sgst". Some amounts are text or left out, to be read as the
    // same numbers or as zero. The note has both "nt_num" and "inum", the second being the invoice
    // it refers to.
    return {nlohmann::json::parse(R"({"status_cd": "1", "data": {"b2b": [
              {"ctin": "27AAACA1111A1Z1", "cfs": "Y", "fldtr1": "11-05-2023", "flprdr1": "042023",
               "inv": [{"inum": "A-1", "idt": "03-04-2023", "val": 11850.48, "pos": "27",
                        "rchrg": "N", "inv_typ": "R", "itms": [
                 {"num": 1801, "itm_det": {"rt": 18, "txval": 10000, "iamt": 0, "camt": 900,
                                           "samt": 900, "csamt": 0}},
                 {"num": 501, "itm_det": {"rt": 5, "txval": "47.60", "camt": "1.19",
                                          "samt": "1.19"}}]}]}]}})"),
            nlohmann::json::parse(R"({"b2ba": [{"ctin": "27AAACA1111A1Z1", "cfs": "Y", "inv": [
              {"oinum": "A-0", "oidt": "30-03-2023", "inum": "A-0R", "idt": "30-03-2023",
               "val": 118, "pos": "27", "rchrg": "N", "inv_typ": "R",
               "itms": [{"num": 1, "itm_det": {"rt": 18, "txval": 100, "camt": 9,
                                               "samt": 9}}]}]}]})"),
            nlohmann::json::parse(R"({"data": {"cdn": [{"ctin": "29AAACC2222C1Z3", "cfs": "N",
              "nt": [{"nt_num": "GC-2", "nt_dt": "25-04-2023", "ntty": "C", "val": 590,
                      "pos": "27", "rchrg": "N", "inv_typ": "R", "inum": "G/70",
                      "idt": "02-04-2023",
                      "itms": [{"num": 1, "itm_det": {"rt": 18, "txval": 500,
                                                      "iamt": 90}}]}]}]}})")};
}

} // namespace corvath::testing
