#!/usr/bin/env bash
# Writes a small seed corpus for fuzz_pdb into the directory given, cut at run time from the
# real data files (directory as the second argument, else the project's tests/data).
set -eu
dir=$1
data=${2:-$(dirname "$0")/../tests/data}
mkdir -p "$dir"
head -c 4000 "$data/1crn.pdb" > "$dir/crn_head"
{ awk '/^(ATOM|HETATM)/ && n++ < 20' "$data/1crn.pdb"
  awk '/^CONECT/ && n++ < 3' "$data/1crn.pdb"; } > "$dir/crn_atoms"
{ awk '/^MODEL/ && n++ < 1' "$data/1d3z.pdb"; awk '/^ATOM/ && n++ < 12' "$data/1d3z.pdb"
  echo ENDMDL; echo 'MODEL        2'; awk '/^ATOM/ && n++ < 5' "$data/1d3z.pdb"; echo ENDMDL
} > "$dir/models"
cp "$data/disordered.pdb" "$dir/disordered"
{ awk '/^HETATM/ && n++ < 8' "$data/4tna.pdb"; awk '/^CONECT/ && n++ < 4' "$data/4tna.pdb"
  echo END; } > "$dir/trna_het"
awk '/^(ATOM|TER)/ && n++ < 30 { printf "%s\r\n", $0 }' "$data/2beg.pdb" > "$dir/fibril_crlf"
awk '/^SEQRES/ && n++ < 4' "$data/1crn.pdb" > "$dir/seqres"
