// The automatic part assignment: for every destination part, the source part that feeds
// it, from the part-role lists of both sides and a few rules per maker.
#pragma once

namespace qv {

// Rewrites PartAssignment from SourceModel, DestinationModel, DestinationPartCount,
// ModelNames, RolIntEnd, SourceHas4Variations, the destination's part-role lists and
// counts (MainParts ... EndingParts, PartRoleCounts) and the source's (SourceMainParts ...
// SourcePartRoleCounts). A role entry that names no part of the table (99 or above 32)
// is passed over, so nothing is written outside PartAssignment.
void AssignParts();

}  // namespace qv
