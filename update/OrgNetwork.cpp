#include "update/OrgNetwork.h"

#include "platform/rtl/IniFile.h"
#include "update/ShareUpdate.h"
#include "update/WebUpdate.h"

#include <netdb.h>
#include <sys/socket.h>

namespace {

TOrganisation g_organisation;

} // namespace

void SetOrganisation(const TOrganisation& organisation)
{
    g_organisation = organisation;
}

const TOrganisation& Organisation()
{
    return g_organisation;
}

bool IsInOrganisationNetwork()
{
    if (g_organisation.NetworkPrefix != 0 && FindLocalAddressInNet(g_organisation.NetworkPrefix, 0xFFFF) != 0)
        return true;
    if (g_organisation.ProbeHost.isEmpty())
        return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const bool resolved = ::getaddrinfo(g_organisation.ProbeHost.toUtf8().constData(), "http", &hints, &found) == 0;
    if (found != nullptr)
        ::freeaddrinfo(found);
    return resolved;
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
}
