# Sourced by the Windows scripts: where the things built from source for MinGW live, outside
# the checkout, one folder per version and flags so that a change of either builds anew.
pellorin_cache=${PELLORIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pellorin}
