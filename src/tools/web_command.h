// kestron web OUTDIR: the scores as a page and a JSON file for the BBS's web site,
// and the same refresh run by the door at the end of a visit (--web OUTDIR).
#pragma once
#include <string>
#include <vector>

namespace kestron {

// Replaces OUTDIR/index.html and OUTDIR/scores.json, each whole, from the files of
// the working directory (the door's). boardName is the configuration's BBS name,
// interBbs its inter-BBS switch. Failures throw RunTimeError; OUTDIR must exist.
void writeWebScores(const std::string& outDirectory, const std::string& boardName, bool interBbs);

// The door's refresh: as writeWebScores, but a failure is logged and never thrown,
// so it never changes how a visit ends. True when both files were written.
bool refreshWebScores(const std::string& outDirectory, const std::string& boardName, bool interBbs);

// The sub-command: OUTDIR [--door DIR] [--config FILE]. Exit status 0 written,
// 1 the files could not be read or written, 2 wrong usage or no configuration.
int runWebCommand(const std::vector<std::string>& arguments);

}  // namespace kestron
