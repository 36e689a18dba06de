namespace dd {}
