// File attaches in a BinkleyTerm-style outbound: for each node a .flo file that
// lists the files the mailer sends it on the next session.
#pragma once
#include <string>
#include "league/league_config.h"

namespace kestron {

// The attach list for the address: NNNNnnnn.flo (net and node in hex) in the
// outbound of its zone (the outbound itself for the default zone, else the outbound
// with the zone in hex as its extension), or 0000pppp.flo in NNNNnnnn.pnt for a point.
std::string attachListPath(const std::string& outbound, int defaultZone, const FtnAddress& address);

// Adds the file to the address's attach list, marked to be deleted once sent.
// Holds the node's busy flag (.bsy) while it changes the list, as the mailer does;
// when the mailer keeps the flag for longer than a short wait, throws LeagueError.
void attachFile(const std::string& outbound, int defaultZone, const FtnAddress& address, const std::string& file);

}  // namespace kestron
