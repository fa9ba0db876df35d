# shellcheck shell=bash
# Sourced by the instrumented builds: the Debian source of exactly an installed library, with
# Debian's patches applied, fetched through apt's own source mechanism from the archives the
# machine's apt sources already name, in a private apt folder: the system's apt configuration and
# state are left as they are.

# Sets $source_name and $source_version to the source package and version of the installed
# binary package BINARY (a binary rebuild such as +b1 has no source of its own); LABEL starts
# the message when it is not installed. Exits then.
#   debian_source_of BINARY LABEL
source_name=
source_version=
debian_source_of() {
    source_name=$(dpkg-query -W -f='${source:Package}' "$1" 2>/dev/null) \
        || { echo "$2: $1 is not installed (scripts/setup.sh)" >&2; exit 1; }
    source_version=$(dpkg-query -W -f='${source:Version}' "$1")
}

# Unpacks the source of the installed binary package BINARY into OUT/source and sets
# $source_tree to its folder; LABEL starts each message. Exits on failure: with 3 when the
# archive does not serve the source's files (it answers, but has not got them), else 1.
#   fetch_debian_source BINARY OUT LABEL
source_tree=
fetch_debian_source() {
    local binary=$1 out=$2 label=$3
    debian_source_of "$binary" "$label"

    local apt=$out/apt
    rm -rf "$apt" "$out/source"
    mkdir -p "$apt/sources.list.d" "$apt/state/lists/partial" "$apt/cache/archives/partial"
    # deb-src entries made from the machine's own deb entries: the same archives, suites,
    # components and keys, in both the one-line and the deb822 format.
    local system_list= system_parts= system_main=
    eval "$(apt-config shell system_list Dir::Etc::sourcelist/f system_parts Dir::Etc::sourceparts/d \
        system_main Dir::Etc::main/f)"
    local list
    for list in "$system_list" "$system_parts"*.list; do
        if [[ -f $list ]]; then sed -nE 's/^[[:space:]]*deb([[:space:]]+)/deb-src\1/p' "$list"; fi
    done > "$apt/sources.list"
    local n=0 sources
    while IFS= read -r sources; do
        # In each stanza a Types field naming deb becomes deb-src; stanzas without deb, or
        # disabled, are dropped.
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             {
                 keep = 0; off = 0; out = ""
                 n = split($0, lines, "\n")
                 for (i = 1; i <= n; i++) {
                     line = lines[i]
                     if (tolower(line) ~ /^types:/) {
                         if (line ~ /[[:space:]]deb([[:space:]]|$)/) { keep = 1; line = "Types: deb-src" }
                     }
                     if (tolower(line) ~ /^enabled:[[:space:]]*no/) off = 1
                     out = out line "\n"
                 }
                 if (keep && !off) printf "%s\n", out
             }' "$sources" > "$apt/sources.list.d/$((n += 1)).sources"
    done < <(find "$system_parts" -maxdepth 1 -name '*.sources' -type f 2>/dev/null)
    if ! grep -qE '^(deb-src|Types: deb-src)' "$apt/sources.list" "$apt/sources.list.d"/* 2>/dev/null; then
        echo "$label: no deb entry in $system_list or $system_parts" >&2
        exit 1
    fi
    # Read first: the private folders; the last file read clears the system's hooks that run
    # after an update (they refresh the system's own caches, which this update has not touched).
    cat > "$apt/first.conf" <<EOF
Dir::Etc::main "$apt/last.conf";
EOF
    {
        if [[ -f $system_main ]]; then echo "#include \"$system_main\";"; fi
        cat <<EOF
#clear APT::Update::Pre-Invoke;
#clear APT::Update::Post-Invoke;
#clear APT::Update::Post-Invoke-Success;
Dir::Etc::sourcelist "$apt/sources.list";
Dir::Etc::sourceparts "$apt/sources.list.d";
Dir::State "$apt/state";
Dir::State::status "/var/lib/dpkg/status";
Dir::Cache "$apt/cache";
Dir::Cache::pkgcache "";
Dir::Cache::srcpkgcache "";
APT::Sandbox::User "$(id -un)";
Debug::NoLocking "true";
EOF
    } > "$apt/last.conf"
    echo "$label: fetching the source of $source_name $source_version"
    APT_CONFIG=$apt/first.conf apt-get -q update > "$out/apt-update.log" 2>&1 \
        || { cat "$out/apt-update.log"; echo "$label: apt-get update failed" >&2; exit 1; }
    mkdir -p "$out/source"
    if ! (cd "$out/source" && APT_CONFIG=$apt/first.conf apt-get -q source \
        "$source_name=$source_version") > "$out/apt-source.log" 2>&1; then
        # A mirror may lack the .dsc, or the upstream tarball's signature (.asc), while holding
        # the two tarballs, which apt has already checked against the hashes in the archive's
        # signed index: unpack those and apply Debian's patches as dpkg-source would.
        local orig debian
        orig=$(find "$out/source" -maxdepth 1 -name "${source_name}_*.orig.tar.*" ! -name '*.asc' \
            | head -1)
        debian=$(find "$out/source" -maxdepth 1 -name "${source_name}_*.debian.tar.*" | head -1)
        if [[ -z $orig || -z $debian ]] && grep -q '404' "$out/apt-source.log"; then
            grep -E '^(E|Err):' "$out/apt-source.log" >&2 || true
            echo "$label: the archive does not serve the source of $source_name $source_version" >&2
            exit 3
        fi
        # What it failed to fetch: only a .dsc or a signature allows going on.
        local failed
        failed=$(grep -E '^E: Failed to fetch [a-z]+://' "$out/apt-source.log" || true)
        if [[ -z $orig || -z $debian || -z $failed ]] \
            || grep -vqE '^E: Failed to fetch [^ ]+\.(dsc|asc) ' <<< "$failed"; then
            cat "$out/apt-source.log"
            echo "$label: apt-get source failed" >&2
            exit 1
        fi
        echo "$label: the archive has not got $(grep -oE '[^/ ]+\.(dsc|asc) ' <<< "$failed" \
            | tr -d ' ' | paste -sd ' '); unpacking the checked tarballs"
        local upstream=${source_version#*:}
        local tree=$out/source/$source_name-${upstream%-*}
        mkdir -p "$tree"
        tar -xf "$orig" -C "$tree" --strip-components=1
        tar -xf "$debian" -C "$tree"
        if [[ -f $tree/debian/patches/series ]]; then
            local patch
            while read -r patch _; do
                [[ -z $patch || $patch == \#* ]] && continue
                patch -d "$tree" -p1 -s -f < "$tree/debian/patches/$patch" \
                    || { echo "$label: $patch does not apply" >&2; exit 1; }
            done < "$tree/debian/patches/series"
        fi
    fi
    source_tree=$(find "$out/source" -mindepth 1 -maxdepth 1 -type d | head -1)
    [[ -n $source_tree ]] || { echo "$label: no unpacked source in $out/source" >&2; exit 1; }
}
