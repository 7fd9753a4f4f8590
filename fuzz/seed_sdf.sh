#!/usr/bin/env bash
# Writes a small seed corpus for fuzz_sdf into the directory given, cut at run time from the
# real data files (VYR_DATA_DIR, else the project's tests/data).
set -euo pipefail
dir=$1
data=${VYR_DATA_DIR:-$(cd "$(dirname "$0")/.." && pwd)/tests/data}
mkdir -p "$dir"
# Record k (from 1) of a file, with its "$$$$" line.
record() { awk -v k="$2" 'n == k - 1 { print } /^\$\$\$\$$/ { n++ }' "$data/$1"; }
record nci_aids_few.sdf 1 > "$dir/nci_charge_lines"
record nci_aids_few.sdf 3 > "$dir/nci_codes"
{ record cdk2.sdf 1; record cdk2.sdf 2; } > "$dir/cdk2_two"
record cdk2.sdf 1 | awk '{ printf "%s\r\n", $0 }' > "$dir/cdk2_crlf"
# A title line ending "\r\r\n": the title keeps one "\r", which the writer refuses.
record cdk2.sdf 1 | awk 'NR == 1 { printf "%s\r\r\n", $0; next } { print }' > "$dir/cr_title"
record cdk2.sdf 1 | awk '/^M  END$/ { exit } { print }' > "$dir/cdk2_cut"
record cdk2.sdf 5 | sed 's/V2000/V3000/' > "$dir/v3000"
printf 'empty\n\n\n  0  0  0  0  0  0  0  0  0  0999 V2000\nM  END\n$$$$\n' > "$dir/no_atoms"
# Charges beyond 3 (written back as charge lines) on the first atoms of a real record.
record nci_aids_few.sdf 1 |
  sed 's/^M  CHG  4 .*/M  CHG  4   4   5   8  -7   9  15  10  -1/' > "$dir/nci_large_charges"
# Bond numbers at 1 and at the atom count, coordinates at the edge of the float range: one step
# past either bound is an error.
printf 'edges\n\n\n  2  2  0  0  0  0  0  0  0  0999 V2000\n%s\n%s\n%s\n%s\nM  END\n$$$$\n' \
  '3.40282e38-3.4028e38   -1e-400 C   0  0  0  0  0  0  0  0  0  0  0  0' \
  '    1.5000    2.0000    3.4e38 O   0  0  0  0  0  0  0  0  0  0  0  0' \
  '  2  1  1  0  0  0  0' '  1  2  2  0  0  0  0' > "$dir/bounds"
# Coordinates that are no finite float, one per column.
printf 'nonfinite\n\n\n  2  0  0  0  0  0  0  0  0  0999 V2000\n%s\n%s\nM  END\n$$$$\n' \
  '       nan       inf -infinity C   0  0  0  0  0  0  0  0  0  0  0  0' \
  '      1e39    1.0000       NaN C   0  0  0  0  0  0  0  0  0  0  0  0' > "$dir/non_finite"
# Coordinates filling their 10 columns, then one that writes back wider (-10000.0000).
printf 'widest\n\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n%s\nM  END\n$$$$\n' \
  '-9999.999099999.9922    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0' > "$dir/column_edges"
printf 'wider\n\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n%s\nM  END\n$$$$\n' \
  '-10000.000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0' >> "$dir/column_edges"
