// replaced by the list file sources
