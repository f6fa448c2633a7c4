/*
 * Tells whether the machine sits in the organisation's network, and carries the update settings
 * between the settings file and the web and share updates. ReadUpdateSettings fills the
 * organisation kept here, so it or SetOrganisation has to run before IsInOrganisationNetwork can
 * answer true without an override. Both values live in plain globals without a lock.
 */
#include "update/OrgNetwork.h"

#include "platform/rtl/IniFile.h"
#include "update/ShareUpdate.h"
#include "update/WebUpdate.h"

#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

TOrganisation g_organisation;
std::optional<bool> g_insideOverride;

} // namespace

void SetOrganisation(const TOrganisation& organisation)
{
    g_organisation = organisation;
}

const TOrganisation& Organisation()
{
    return g_organisation;
}

void SetOrganisationNetworkOverride(std::optional<bool> inside)
{
    g_insideOverride = inside;
}

bool IsInOrganisationNetwork()
{
    // An override of false ends the test here too: what counts is that one is set.
    if (g_insideOverride)
        return *g_insideOverride;
    if (g_organisation.NetworkPrefix != 0 && FindLocalAddressInNet(g_organisation.NetworkPrefix, 0xFFFF) != 0)
        return true;
    if (g_organisation.ProbeHost.isEmpty())
        return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(g_organisation.ProbeHost.toUtf8().constData(), "http", &hints, &found) != 0)
        return false;
    // Any resolver may answer for any name (a provider's search page, a captive portal), so
    // only an answer inside the organisation's own block counts.
    bool inside = false;
    // Stops at the first match; IPv6 results are skipped.
    for (const addrinfo* a = found; a != nullptr && !inside; a = a->ai_next)
        if (a->ai_family == AF_INET) {
            TIpv4 address = 0;
            // Copied without swapping bytes, as TIpv4 keeps network order in memory.
            std::memcpy(&address, &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr, sizeof address);
            inside = g_organisation.NetworkPrefix != 0 && (address & 0xFFFF) == g_organisation.NetworkPrefix;
        }
    ::freeaddrinfo(found);
    return inside;
}

void ReadUpdateSettings(const TMemIniFile& settings)
{
    const QString section = QStringLiteral("option");
    TOrganisation organisation;
    TIpv4 prefix = 0;
    if (ParseAddressPrefix(settings.ReadString(section, QStringLiteral("OrganisationNetwork"), QString()), prefix))
        organisation.NetworkPrefix = prefix & 0xFFFF;
    organisation.ProbeHost = settings.ReadString(section, QStringLiteral("OrganisationProbeHost"), QString()).trimmed();
    SetOrganisation(organisation);
    SetHomePageUrl(settings.ReadString(section, QStringLiteral("HomePageUrl"), QString()).trimmed());
    SetUpdateServerFolder(settings.ReadString(section, QStringLiteral("OrganisationUpdateFolder"), QString()).trimmed());
    // UpdateFromShare compares this text whole, so one changed character would let the failed
    // update run again.
    SetFailedShareUpdate(settings.ReadString(section, QStringLiteral("FailedShareUpdate"), QString()));
}

// A failure recorded by UpdateFromShare is kept only when this runs after it.
void WriteUpdateSettings(TMemIniFile& settings)
{
    if (!FailedShareUpdate().isEmpty())
        settings.WriteString(QStringLiteral("option"), QStringLiteral("FailedShareUpdate"), FailedShareUpdate());
}
