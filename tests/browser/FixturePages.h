/*
 * Keeps one HTML page and its picture as inline constants and registers the GET routes that serve
 * them. The page leads to the other routes by itself: its image loads /pic.svg, its form goes to
 * /submitted and its link to /report.pdf. The handlers hold no state, so a fresh load of "/"
 * undoes whatever a script or a click did to the page before.
 */
#pragma once

#include "LocalWebServer.h"

namespace corvath::testing {

// The page the element tests work on. Positions are absolute so that the
// covered button really sits under the fixed overlay.
inline constexpr const char* fixturePage = R"HTML(<!DOCTYPE html>
<html><head><title>fixture</title></head>
<body style="margin:0">
<div id="plain" class="box first" data-x="1">Hello <b>world</b></div>
<span id="odd.id:1">odd id</span>
<span name='say "hi"'>quoted name</span>
<span class="a:b">colon class</span>
<ul id="list"><li>one</li><li>two</li><li>three</li></ul>
<input id="hidden-input" style="display:none">
<div id="gone">to be removed</div>
<select id="months"><option value="">Select</option><option value="04">April</option>
<option value="05">May</option><option>June</option>
<optgroup label="later"><option value="07">
   July   and
   after </option></optgroup></select>
<p id="keys">none</p>
<form action="/submitted" method="get"><input name="q" id="q"></form>
<img id="pic" src="/pic.svg" width="120" height="40">
<a id="download" href="/report.pdf">download</a>
<button id="covered" style="position:absolute;top:220px;left:520px;width:100px;height:30px"
  onclick="document.title='covered clicked'">covered</button>
<div id="cover" style="position:fixed;top:200px;left:500px;width:250px;height:80px;
  background:rgba(0,0,0,0.3)"></div>
<div id="hover" style="position:absolute;top:320px;left:520px;width:100px;height:30px"
  onmouseover="this.textContent='hovered'">idle</div>
<div id="target" style="position:absolute;top:370px;left:520px;width:100px;height:30px"
  onclick="this.textContent='clicked'">waiting</div>
<script>
document.addEventListener('keydown', e => { document.getElementById('keys').textContent = e.key; });
</script>
</body></html>)HTML";

// The size of 120 by 40 matches the width and height of the page's img element, and the element
// screenshot test expects the same two numbers; change them together.
inline constexpr const char* fixturePicture =
    R"SVG(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="40">)SVG"
    R"SVG(<rect width="120" height="40" fill="#fc0"/><text x="10" y="30" font-size="24">42</text></svg>)SVG";

// Serves the fixture page (setting a cookie), its picture, a form target and
// a file that the browser must save rather than show.
inline void addFixtureRoutes(httplib::Server& server) {
    server.Get("/", [](const httplib::Request&, httplib::Response& res) {
        // With Path=/ the cookie covers the whole host; the cookie test reads back this name,
        // value and path.
        res.set_header("Set-Cookie", "token=abc123; Path=/");
        res.set_content(fixturePage, "text/html");
    });
    server.Get("/pic.svg", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(fixturePicture, "image/svg+xml");
    });
    // The route matches the path alone, so the form's "?q=..." arrives here too.
    server.Get("/submitted", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><body>submitted</body></html>", "text/html");
    });
    server.Get("/report.pdf", [](const httplib::Request&, httplib::Response& res) {
        // As an attachment the PDF is saved rather than opened, under the name that the download
        // test looks for.
        res.set_header("Content-Disposition", "attachment; filename=\"report.pdf\"");
        res.set_content("%PDF-1.4\n% test\n%%EOF\n", "application/pdf");
    });
}

} // namespace corvath::testing
