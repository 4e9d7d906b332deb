#!/usr/bin/env bash
# The tests catch the faults they are written for: a short list of one-line faults, each made
# in a scratch copy, must each fail the tests that name it (scripts/mutation-check).
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/mutation-check
