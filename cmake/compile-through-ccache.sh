#!/usr/bin/env bash
# The compiler launcher of the build: one compile through ccache, hashed alike in every checkout
# of the sources (a fresh clone in CI, a worktree), so that each hits what another one built.
# - ccache takes its settings from the environment: it sees paths below the source root relative
#   to it and leaves the working folder out of its hash.
# - clang's precompiled-header options hide their files behind -Xclang, where ccache does not
#   rewrite paths: those absolute paths into the build folder, where the compile runs, are made
#   relative here.
# - A unit that uses a precompiled header is hashed with the header's checksum file
#   (<header>.pch.sum) in place of the header itself: clang writes the absolute paths of its
#   build folder into it, so it differs from checkout to checkout. The checksum is made here
#   whenever clang makes a precompiled header, from the header's text as the preprocessor sees
#   it and the options it was made with, both without paths of the checkout.
# Usage: compile-through-ccache.sh <source root> <ccache> <compiler> <arguments...>
set -euo pipefail
source_root=$1
ccache=$2
shift 2
export CCACHE_BASEDIR=$source_root CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_PCH_EXTSUM=1

build_folder=$PWD/
arguments=()
for argument in "$@"; do
  arguments+=("${argument#"$build_folder"}")
done

makes_pch=0
output=
for ((i = 0; i < ${#arguments[@]}; i++)); do
  case ${arguments[i]} in
    -emit-pch) makes_pch=1 ;;
    -o) output=${arguments[i + 1]} ;;
  esac
done
if [ "$makes_pch" = 0 ] || [ -z "$output" ]; then
  exec "$ccache" "${arguments[@]}"
fi

rm -f "$output.sum"
"$ccache" "${arguments[@]}"
# The same command, preprocessing only, without the options that write files.
preprocess=()
for ((i = 0; i < ${#arguments[@]}; i++)); do
  case ${arguments[i]} in
    -o | -MT | -MF) ((i += 1)) ;;
    -emit-pch) unset 'preprocess[-1]' ;; # and the -Xclang before it
    -MD | -c) ;;
    *) preprocess+=("${arguments[i]}") ;;
  esac
done
{
  printf '%s\n' "${preprocess[@]//"$source_root"/}"
  "${preprocess[@]}" -E -P
} | sha256sum >"$output.sum.part"
mv "$output.sum.part" "$output.sum"
