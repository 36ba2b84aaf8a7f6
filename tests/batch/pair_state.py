#!/usr/bin/env python3
"""What a case folder holds of its pair: 'earlier' or 'new' (the pair of
that run, its time files and a manifest naming exactly those files),
'incomplete' (no work file, or no manifest: the next run completes it), or
a line saying what is mixed, with status 1. A work file never stands beside
another run's grid description, with or without a manifest.
Usage: pair_state.py CASEDIR TIME EARLIER_WORK_SHA EARLIER_GDS_SHA NEW_WORK_SHA NEW_GDS_SHA"""
import hashlib
import json
import os
import sys


def sha(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def main(folder, time, *known):
    runs = {"earlier": tuple(known[:2]), "new": tuple(known[2:])}
    work = os.path.join(folder, f"fields_{time}.bin.MULwrk")
    gds = work + ".gdsinfo"
    if os.path.exists(work):
        if not os.path.exists(gds):
            return "mixed: a work file without its grid description"
        pair = (sha(work), sha(gds))
        run = next((name for name, hashes in runs.items() if hashes == pair), None)
        if run is None:
            return "mixed: a work file beside another run's grid description"
    manifest = os.path.join(folder, "manifest.json")
    if not os.path.exists(work) or not os.path.exists(manifest):
        return "incomplete"
    with open(manifest) as f:
        m = json.load(f)
    named = {f["name"]: f["sha256"] for f in m["pair"]["files"]}
    if named != {os.path.basename(work): pair[0], os.path.basename(gds): pair[1]}:
        return f"mixed: the manifest names another pair: {named}"
    with open(os.path.join(folder, "adate.txt")) as f:
        if f.read().strip() != time:
            return "mixed: adate.txt names another time"
    reference = m["pair"]["made_by"].get("reference_time")
    there = os.path.join(folder, "reftime.txt")
    if (open(there).read().strip() if os.path.exists(there) else None) != reference:
        return "mixed: reftime.txt is not the pair's"
    return run


if __name__ == "__main__":
    state = main(*sys.argv[1:])
    print(state)
    sys.exit(state.startswith("mixed"))
