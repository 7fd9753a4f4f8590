#!/usr/bin/env bash
# Writes a small seed corpus for fuzz_json into the directory given (first argument).
set -euo pipefail
dir=$1
mkdir -p "$dir"
printf '%s' '{"topology":{"symbols":[],"geometry":[]}}' > "$dir/minimal"
printf '%s' '{"topology":{"version":"V1","symbols":["C","O"],"geometry":[0.0,0.0,0.0,1.2,0.0,0.0],"connectivity":[[0,1,2]],"formal_charges":[0,0],"labels":["C1","O1"],"fragments":[[0,1]],"alts":[[0,[1]]]},"amino_acids":[[0]],"amino_acid_seq":["GLY"],"amino_acid_seq_ids":[-1],"amino_acid_insertion_codes":["A"],"amino_acid_labels":[[0,"x"]],"residues":[[0,1]],"residue_seq":["LIG"],"residue_seq_ids":[0],"residue_insertion_codes":[""],"residue_labels":[[0,"acetaldehyde"]],"subunits":[[0,1]]}' > "$dir/full"
printf '%s' '{"topology":{"symbols":[{"Fe":null}],"geometry":[3.4028235e38,-0,1.5e-7]},"binding_site_interactions":[{"kind":"HydrogenBond","ligand_residue_idx":0,"ligand_atom_idx":null,"ligand_xyz":null,"receptor_amino_acid_idx":3,"receptor_atom_idx":17,"receptor_xyz":[1.5,-2.25,0.001],"receptor_is_donor":true,"receptor_is_charged":false,"receptor_is_positively_charged":false,"pi_stack_kind":"P"}],"pockets":[{"centroid":[1.0,2.0,3.0],"score":0.5,"alpha_cluster":[{"coord":[1.0],"occupied":false,"score":1e-7}],"beta_cluster":[{"coord":[],"occupied":true,"score":null,"probe_type":"C"}],"lining_atoms":[{"amino_acid_seq_id":-4,"label":"C\u0041"}]}]}' > "$dir/inner"
printf '%s' '[[null,["C"],[0,0,0],null,null,null,null,null,null,null,null,null,null,null,null,null],null,null,null,null,null,null,null,null,null,null,null,null,{"x":[1,{"y":"\ud83d\ude00"}]}]' > "$dir/arrays"
