#include "notation/GamePaneHTMLRenderer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace velmora::notation {

namespace {

const char* kStyleSheet =
    "    :root {\n"
    "      --bg: #f5f1e8;\n"
    "      --paper: #fffdf9;\n"
    "      --ink: #23252b;\n"
    "      --muted: #726c63;\n"
    "      --rule: #d5cec3;\n"
    "      --comment: #2e6a46;\n"
    "      --variation: #315da3;\n"
    "      --accent: #8a5a1f;\n"
    "      --danger: #9b3737;\n"
    "      --shadow: 0 24px 64px rgba(34, 26, 14, 0.12);\n"
    "    }\n"
    "    * { box-sizing: border-box; }\n"
    "    body {\n"
    "      margin: 0;\n"
    "      background:\n"
    "        radial-gradient(circle at top, rgba(255,255,255,0.55), transparent 36%),\n"
    "        linear-gradient(180deg, #f4efe5 0%, var(--bg) 100%);\n"
    "      color: var(--ink);\n"
    "      font-family: \"Avenir Next\", Avenir, \"Segoe UI\", sans-serif;\n"
    "      padding: 32px 20px 64px;\n"
    "    }\n"
    "    .page {\n"
    "      max-width: 960px;\n"
    "      margin: 0 auto;\n"
    "      background: var(--paper);\n"
    "      border: 1px solid rgba(88, 72, 52, 0.10);\n"
    "      box-shadow: var(--shadow);\n"
    "      border-radius: 18px;\n"
    "      padding: 42px 52px 52px;\n"
    "    }\n"
    "    h1 {\n"
    "      margin: 0;\n"
    "      font-size: clamp(2rem, 4vw, 2.75rem);\n"
    "      line-height: 1.08;\n"
    "      text-align: center;\n"
    "      letter-spacing: -0.03em;\n"
    "      color: #1f2125;\n"
    "    }\n"
    "    .meta {\n"
    "      margin-top: 14px;\n"
    "      text-align: center;\n"
    "      color: var(--muted);\n"
    "      font-size: 1.02rem;\n"
    "      line-height: 1.45;\n"
    "    }\n"
    "    .fen {\n"
    "      margin: 18px auto 0;\n"
    "      padding: 12px 14px;\n"
    "      max-width: 100%;\n"
    "      background: #f3efe8;\n"
    "      border: 1px solid #e2dbd1;\n"
    "      border-radius: 10px;\n"
    "      color: #36393f;\n"
    "      font: 0.95rem/1.45 Menlo, Monaco, \"SFMono-Regular\", monospace;\n"
    "      overflow-wrap: anywhere;\n"
    "    }\n"
    "    hr {\n"
    "      border: 0;\n"
    "      border-top: 1px solid var(--rule);\n"
    "      margin: 24px 0 28px;\n"
    "    }\n"
    "    .notation {\n"
    "      font: 1.02rem/1.52 Menlo, Monaco, \"SFMono-Regular\", monospace;\n"
    "    }\n"
    "    .notation p {\n"
    "      margin: 0 0 12px;\n"
    "      white-space: pre-wrap;\n"
    "      overflow-wrap: anywhere;\n"
    "    }\n"
    "    .notation p.is-empty {\n"
    "      min-height: 0.9rem;\n"
    "      margin-bottom: 0;\n"
    "    }\n"
    "    .notation a {\n"
    "      color: inherit;\n"
    "      text-decoration: none;\n"
    "      border-radius: 4px;\n"
    "      transition: background-color 120ms ease, color 120ms ease;\n"
    "    }\n"
    "    .notation a:hover {\n"
    "      background: rgba(138, 90, 31, 0.10);\n"
    "    }\n"
    "    .notation a:target {\n"
    "      background: rgba(214, 184, 92, 0.28);\n"
    "      box-shadow: 0 0 0 1px rgba(176, 134, 20, 0.18);\n"
    "    }\n"
    "    .footer-note {\n"
    "      margin-top: 28px;\n"
    "      text-align: center;\n"
    "      color: var(--muted);\n"
    "      font-size: 0.92rem;\n"
    "    }\n"
    "    @media (max-width: 760px) {\n"
    "      .page { padding: 28px 20px 34px; border-radius: 0; }\n"
    "      body { padding: 0; background: var(--paper); }\n"
    "    }\n";

const char* kBodyIndent = "              ";

std::string withoutLineFeeds(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != '\n') out += c;
    return out;
}

std::string trimNewlines(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == '\n' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == '\n' || s[e - 1] == '\r')) --e;
    return std::string(s.substr(b, e - b));
}

}  // namespace

std::string GamePaneHTMLRenderer::escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string GamePaneHTMLRenderer::cssNumber(double value) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    std::string s(buf, res.ptr);
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

std::string GamePaneHTMLRenderer::paragraphStyleCSS(const std::optional<ParagraphIndent>& indent) {
    if (!indent) return {};
    std::vector<std::string> parts;
    if (indent->firstLine > 0) parts.push_back("padding-left:" + cssNumber(indent->firstLine) + "px");
    if (indent->head > indent->firstLine) parts.push_back("text-indent:" + cssNumber(indent->firstLine - indent->head) + "px");
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : ";") + p;
    return out;
}

std::string GamePaneHTMLRenderer::cssColor(const RGBA& c) {
    auto channel = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    char buf[64];
    if (c.a >= 0.999) std::snprintf(buf, sizeof buf, "#%02X%02X%02X", channel(c.r), channel(c.g), channel(c.b));
    else std::snprintf(buf, sizeof buf, "rgba(%d, %d, %d, %.3f)", channel(c.r), channel(c.g), channel(c.b), c.a);
    return buf;
}

std::string GamePaneHTMLRenderer::inlineStyle(const NotationRun& run) {
    std::vector<std::string> parts;
    if (run.color != ColorRole::none) {
        const RGBA c = run.color == ColorRole::explicitColor ? run.explicitColor
                                                              : NotationPalette::defaultLight().colorFor(run);
        parts.push_back("color:" + cssColor(c));
    }
    if (run.pointSize > 0) {
        if (run.bold) parts.push_back("font-weight:600");
        char buf[32];
        std::snprintf(buf, sizeof buf, "font-size:%.1fpx", std::clamp(run.pointSize, 10.0, 16.0));
        parts.push_back(buf);
    }
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : ";") + p;
    return out;
}

std::string GamePaneHTMLRenderer::exportMetadataJSON(const std::vector<ExportAnchorMetadata>& anchors) {
    try {
        nlohmann::ordered_json array = nlohmann::ordered_json::array();
        for (const auto& a : anchors) {
            nlohmann::ordered_json o;
            o["id"] = a.id;
            o["type"] = a.type;
            o["url"] = a.rawURL;
            if (a.ply) o["ply"] = *a.ply;
            if (a.variation) o["variation"] = *a.variation;
            if (a.kind) o["kind"] = *a.kind;
            array.push_back(std::move(o));
        }
        std::string text = array.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
        std::string out;
        std::size_t pos = 0;
        while (true) {
            const std::size_t at = text.find("</script>", pos);
            if (at == std::string::npos) break;
            out.append(text, pos, at - pos);
            out += "<\\/script>";
            pos = at + 9;
        }
        out.append(text, pos);
        return out;
    } catch (const std::exception&) {
        return "[]";
    }
}

std::string GamePaneHTMLRenderer::renderBodyHTML(const NotationText& body, std::vector<ExportAnchorMetadata>& anchors) const {
    const std::string empty = std::string(kBodyIndent) + "<p class=\"is-empty\"></p>";
    if (body.plainText().empty()) return empty;
    std::set<std::string> assignedIds;
    std::vector<std::string> lines;
    for (const auto& [first, last] : body.paragraphs()) {
        std::string paragraphText;
        for (std::size_t i = first; i < last; ++i) paragraphText += body.runs[i].text;
        if (trimNewlines(paragraphText).empty()) {
            lines.push_back(empty);
            continue;
        }
        std::string line = std::string(kBodyIndent) + "<p";
        const std::string css = paragraphStyleCSS(body.runs[first].indent);
        if (!css.empty()) line += " style=\"" + css + "\"";
        line += ">";
        for (std::size_t i = first; i < last; ++i) {
            const NotationRun& run = body.runs[i];
            const std::string text = withoutLineFeeds(run.text);
            if (text.empty()) continue;
            const std::string style = inlineStyle(run);
            const bool strong = run.pointSize > 0 && run.bold;
            std::string attrs;
            if (strong) attrs += " class=\"is-strong\"";
            if (!style.empty()) attrs += " style=\"" + style + "\"";
            const auto m = run.link.empty() ? std::nullopt : anchorMetadata(run.link);
            if (m) {
                std::string a = "<a";
                if (assignedIds.insert(m->id).second) a += " id=\"" + escape(m->id) + "\"";
                a += " href=\"#" + escape(m->id) + "\"" + attrs;
                a += " data-export-id=\"" + escape(m->id) + "\" data-export-type=\"" + escape(m->type) + "\" data-export-url=\"" +
                     escape(m->rawURL) + "\"";
                if (m->ply) a += " data-export-ply=\"" + std::to_string(*m->ply) + "\"";
                if (m->variation) a += " data-export-variation=\"" + escape(*m->variation) + "\"";
                if (m->kind) a += " data-export-kind=\"" + escape(*m->kind) + "\"";
                line += a + ">" + escape(text) + "</a>";
                if (std::find(anchors.begin(), anchors.end(), *m) == anchors.end()) anchors.push_back(*m);
            } else {
                line += "<span" + attrs + ">" + escape(text) + "</span>";
            }
        }
        line += "</p>";
        lines.push_back(std::move(line));
    }
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

std::string GamePaneHTMLRenderer::render() const {
    const std::string title = escape(document_.title);
    std::string out = "<!doctype html>\n<html lang=\"en\">\n<head>\n  <meta charset=\"utf-8\">\n"
                      "  <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n  <title>";
    out += title + "</title>\n  <style>\n" + kStyleSheet + "  </style>\n</head>\n<body>\n  <main class=\"page\">\n    <h1>";
    out += title + "</h1>\n    <div class=\"meta\">";
    for (std::size_t i = 0; i < document_.metadataLines.size(); ++i)
        out += (i ? "<br>\n            " : "") + escape(document_.metadataLines[i]);
    out += "</div>\n    ";
    if (document_.fen) out += "<div class=\"fen\">" + escape(*document_.fen) + "</div>";
    out += "\n    <hr>\n    <section class=\"notation\">\n";
    std::vector<ExportAnchorMetadata> anchors;
    out += renderBodyHTML(document_.body, anchors);
    out += "\n    </section>\n    <script id=\"velmora-export-metadata\" type=\"application/json\">";
    out += exportMetadataJSON(anchors);
    out += "</script>\n    <div class=\"footer-note\">Generated by Velmora HTML export</div>\n  </main>\n</body>\n</html>";
    return out;
}

}  // namespace velmora::notation
