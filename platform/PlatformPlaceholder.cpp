// filled by the widget stand-ins
