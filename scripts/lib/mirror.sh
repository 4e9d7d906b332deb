# shellcheck shell=bash
# Keeps a copy of a tree up to date for a build tree that is reused (sourced, not run):
#   mirror_tree DEST     from the current directory, a git checkout: copies every file that git
#                        knows or would add into DEST, only where it differs (so that a build of
#                        DEST rebuilds only what changed), and removes from DEST every file that
#                        the checkout no longer has (an old header left there would still be
#                        found before its moved successor).
mirror_tree() {
    local dest=$1 f
    local -A wanted=()
    mkdir -p "$dest"
    while IFS= read -r -d '' f; do
        [ -f "$f" ] || continue
        wanted[$f]=1
        if ! cmp -s "$f" "$dest/$f"; then
            mkdir -p "$dest/$(dirname "$f")"
            cp "$f" "$dest/$f" # a new time: the build sees the change
        fi
    done < <(git ls-files -z --cached --others --exclude-standard)
    while IFS= read -r -d '' f; do
        [ -n "${wanted[${f#"$dest"/}]:-}" ] || rm -f "$f"
    done < <(find "$dest" -type f -print0)
}
