#!/usr/bin/env bash
# Runs vesko-film's chunk tests with the real engines by hand, printing each step: a
# one-node Slurm cluster (munged, slurmctld, slurmd in a temporary folder, stopped at
# the end) running a planned job array and its join, and GNU parallel over two ssh
# host names on a loopback sshd. Needs root and the packages scripts/setup.sh installs.
#   scripts/cluster_check.sh [BUILD_DIR]     (default build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export VESKO_GPU=${VESKO_GPU:-$here/${1:-build}/vesko-gpu}
exec python3 "$here/tests/film/cluster_test.py" -v
