// The connection state read from /proc's route tables and IPv6 addresses
// (where netlink is forbidden): any texts, any interface names. Whether a
// default route leads out must not hang on the order of the lines, only
// interfaces the texts name are asked about, none usable means no way
// out, and a plain default route over a usable link is always found.
#include "fuzz/fuzzcheck.h"
#include "platform/unix/procroutes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct TTexts {
    std::string Routes, Ipv6Routes, Ipv6Addresses;
    bool HasIpv6 = true;
};

// Asks with the usable links given; every name asked is remembered.
struct TAsk {
    explicit TAsk(const std::set<std::string> *usable = nullptr) : Usable(usable) {}
    const std::set<std::string> *Usable; // null: every link
    std::set<std::string> Asked;
    bool AnyUsable = false;
};

bool LeadsOut(const TTexts &texts, TAsk &ask)
{
    std::istringstream routes(texts.Routes), ipv6Routes(texts.Ipv6Routes), addresses(texts.Ipv6Addresses);
    return platform::ProcRoutesLeadOut(routes, texts.HasIpv6 ? &ipv6Routes : nullptr, addresses,
                                       [&](const std::string &name) {
                                           ask.Asked.insert(name);
                                           const bool usable = ask.Usable == nullptr || ask.Usable->count(name) != 0;
                                           ask.AnyUsable = ask.AnyUsable || usable;
                                           return usable;
                                       });
}

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The same lines the other way round, a heading kept first.
std::string Reversed(const std::string &text, bool heading)
{
    std::vector<std::string> lines = Lines(text);
    std::reverse(lines.begin() + (heading && !lines.empty() ? 1 : 0), lines.end());
    std::string out;
    for (const std::string &line : lines)
        out += line + '\n';
    return out;
}

bool NameShaped(const std::string &name)
{
    return !name.empty() && name.find_first_of(" \t\n\v\f\r") == std::string::npos;
}

} // namespace

// The input: the route table, the IPv6 route table, the IPv6 addresses and
// the usable links (names between blanks), apart by NUL bytes; with fewer
// than three NULs there is no IPv6 route table.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t nul = input.find('\0', from);
        parts.emplace_back(input.substr(from, nul == std::string_view::npos ? std::string_view::npos : nul - from));
        if (nul == std::string_view::npos || parts.size() == 4)
            break;
        from = nul + 1;
    }
    parts.resize(4);
    TTexts texts{parts[0], parts[1], parts[2]};
    texts.HasIpv6 = std::count(input.begin(), input.end(), '\0') >= 3;
    std::set<std::string> usable;
    std::istringstream names(parts[3]);
    for (std::string name; names >> name;)
        usable.insert(name);

    TAsk ask(&usable);
    const bool out = LeadsOut(texts, ask);
    FUZZ_CHECK(!out || ask.AnyUsable);
    for (const std::string &name : ask.Asked)
        FUZZ_CHECK(NameShaped(name));

    // Not the order of the lines.
    TTexts reversed = texts;
    reversed.Routes = Reversed(texts.Routes, true);
    reversed.Ipv6Routes = Reversed(texts.Ipv6Routes, false);
    reversed.Ipv6Addresses = Reversed(texts.Ipv6Addresses, false);
    TAsk again(&usable);
    FUZZ_CHECK(LeadsOut(reversed, again) == out);

    // No usable link, no way out; every link usable, no fewer ways.
    const std::set<std::string> none;
    TAsk noLinks(&none);
    FUZZ_CHECK(!LeadsOut(texts, noLinks));
    TAsk allLinks;
    FUZZ_CHECK(!out || LeadsOut(texts, allLinks));

    // A plain default route over a usable link, whatever else the table holds.
    const std::string link = "fuzz0";
    std::set<std::string> withLink = usable;
    withLink.insert(link);
    TTexts ipv4 = texts;
    ipv4.Routes += "\n" + link + "\t00000000\t0102000A\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
    TAsk ask4(&withLink);
    FUZZ_CHECK(LeadsOut(ipv4, ask4));
    // And an IPv6 one over a link with a global address.
    TTexts ipv6 = texts;
    ipv6.HasIpv6 = true;
    ipv6.Ipv6Routes += "\n" + std::string(32, '0') + " 00 " + std::string(32, '0') + " 00 fe800000000000000000000000000001 " +
                       "00000400 00000001 00000000 00000003 " + link + "\n";
    ipv6.Ipv6Addresses += "\n20010db8000000000000000000000001 07 40 00 80 " + link + "\n";
    TAsk ask6(&withLink);
    FUZZ_CHECK(LeadsOut(ipv6, ask6));
    return 0;
}
