#pragma once

#include "update/NetClient.h"

#include <QString>

#include <optional>

// What marks the organisation whose file server updates the program: the first two octets of
// its IPv4 block (a /16 network, 0 for none) and a host name only its own name service
// resolves (empty for none). Both come from the settings file.
struct TOrganisation
{
    TIpv4 NetworkPrefix = 0;
    QString ProbeHost;
};

// The organisation the test below looks for; none until it is set.
void SetOrganisation(const TOrganisation& organisation);
const TOrganisation& Organisation();

// True when a local address lies in the organisation's /16 block, or else when its probe host
// resolves to an IPv4 address in that block (the address is not contacted). Without a block
// nothing counts as inside. Shows nothing; every failure is false.
bool IsInOrganisationNetwork();
// Tests: a fixed answer for the test above; empty: the network's own.
void SetOrganisationNetworkOverride(std::optional<bool> inside);

class TMemIniFile;
// Takes the organisation, its file server's update folder and the home page from the settings
// file's section "option": keys "OrganisationNetwork" (the block's first octets, "10.20"),
// "OrganisationProbeHost", "OrganisationUpdateFolder" and "HomePageUrl". Missing or unusable
// keys leave none. Also the update that failed last ("FailedShareUpdate").
void ReadUpdateSettings(const TMemIniFile& settings);
// Keeps the update that failed last in the settings (section "option", key
// "FailedShareUpdate") when there is one.
void WriteUpdateSettings(TMemIniFile& settings);
