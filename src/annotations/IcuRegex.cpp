#include "annotations/IcuRegex.h"

#include <unicode/regex.h>
#include <unicode/utext.h>

namespace velmora {

IcuRegex::IcuRegex(std::string_view pattern, std::uint32_t flags) {
    UErrorCode status = U_ZERO_ERROR;
    uint32_t f = 0;
    if (flags & CaseInsensitive) f |= UREGEX_CASE_INSENSITIVE;
    if (flags & MultiLine) f |= UREGEX_MULTILINE;
    if (flags & Literal) f |= UREGEX_LITERAL;
    icu::UnicodeString p = icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
    UParseError pe;
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(p, f, pe, status));
    if (U_SUCCESS(status)) pattern_ = std::move(compiled);
}

IcuRegex::~IcuRegex() = default;

namespace {

struct MatcherRun {
    UText* ut = nullptr;
    std::unique_ptr<icu::RegexMatcher> m;
    MatcherRun(const icu::RegexPattern& p, std::string_view s) {
        UErrorCode st = U_ZERO_ERROR;
        ut = utext_openUTF8(nullptr, s.data(), static_cast<int64_t>(s.size()), &st);
        if (U_FAILURE(st)) { ut = nullptr; return; }
        m.reset(p.matcher(st));
        if (U_FAILURE(st)) { m.reset(); return; }
        m->reset(ut);
    }
    ~MatcherRun() {
        m.reset();
        if (ut) utext_close(ut);
    }
    bool ok() const { return m != nullptr; }
    std::optional<IcuRegex::Match> next() {
        UErrorCode st = U_ZERO_ERROR;
        if (!m->find(st) || U_FAILURE(st)) return std::nullopt;
        IcuRegex::Match r;
        r.begin = static_cast<std::size_t>(m->start64(st));
        r.end = static_cast<std::size_t>(m->end64(st));
        int32_t n = m->groupCount();
        for (int32_t g = 1; g <= n; ++g) {
            int64_t b = m->start64(g, st);
            int64_t e = m->end64(g, st);
            if (U_FAILURE(st) || b < 0) {
                st = U_ZERO_ERROR;
                r.groups.emplace_back(std::nullopt);
            } else {
                r.groups.emplace_back(std::make_pair(static_cast<std::size_t>(b), static_cast<std::size_t>(e)));
            }
        }
        return r;
    }
};

} // namespace

std::optional<IcuRegex::Match> IcuRegex::firstMatch(std::string_view s) const {
    if (!pattern_) return std::nullopt;
    MatcherRun run(*pattern_, s);
    if (!run.ok()) return std::nullopt;
    return run.next();
}

std::vector<IcuRegex::Match> IcuRegex::allMatches(std::string_view s) const {
    std::vector<Match> out;
    if (!pattern_) return out;
    MatcherRun run(*pattern_, s);
    if (!run.ok()) return out;
    while (auto m = run.next()) out.push_back(std::move(*m));
    return out;
}

std::string IcuRegex::replaceAll(std::string_view s, std::string_view replacement) const {
    auto ms = allMatches(s);
    if (ms.empty()) return std::string(s);
    std::string out;
    out.reserve(s.size());
    std::size_t last = 0;
    for (const auto& m : ms) {
        out.append(s.substr(last, m.begin - last));
        out.append(replacement);
        last = m.end;
    }
    out.append(s.substr(last));
    return out;
}

} // namespace velmora
