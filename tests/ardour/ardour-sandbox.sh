# Sourced by the Ardour scripts: gives Ardour a private settings and cache folder and
# a plug-in scan of one bundle, so the user's own Ardour setup is neither read nor changed.

# ardour_sandbox <work folder> <absolute path to Levrin.vst3>
ardour_sandbox ()
{
    export XDG_CACHE_HOME="$1/cache" XDG_CONFIG_HOME="$1/config"
    export VST3_PATH="$(dirname "$2")"
    mkdir -p "$XDG_CONFIG_HOME/ardour7"
    # Ardour finds VST3 plug-ins only through its scan cache.
    LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f "$2"
}
