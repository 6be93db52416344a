// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// A portable copy runs from a removable drive whose mount point may differ from the one where a path was
// stored (the original platform moved the drive letter). When path does not exist, its leading components
// are replaced by those of the mount root that holds programDir, as many as that root has; the result is
// taken when it exists, otherwise path is returned unchanged.
QString AdjustPortablePath(const QString& path, const QString& programDir);
// The same with an explicit mount root, for tests and callers that know it.
QString AdjustPortablePathToRoot(const QString& path, const QString& mountRoot);
